import { companyDialogSpec } from './company-dialog';

companyDialogSpec('pt');
