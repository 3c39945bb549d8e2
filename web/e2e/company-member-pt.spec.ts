import { companyMemberSpec } from './company-member';

companyMemberSpec('pt');
