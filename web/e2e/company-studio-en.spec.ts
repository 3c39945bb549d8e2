import { companyStudioSpec } from './company-studio';

companyStudioSpec('en');
