import { companyMemberSpec } from './company-member';

companyMemberSpec('en');
