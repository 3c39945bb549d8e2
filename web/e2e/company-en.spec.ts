import { companyDialogSpec } from './company-dialog';

companyDialogSpec('en');
