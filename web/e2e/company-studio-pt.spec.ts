import { companyStudioSpec } from './company-studio';

companyStudioSpec('pt');
