declare const __BRINDLECOTE_VERSION__: string;
declare const __BRINDLECOTE_GITHUB_WEB__: string;
declare const __BRINDLECOTE_GITHUB_API__: string;
declare const __BRINDLECOTE_GITHUB_CLI_URL__: string;
declare const __BRINDLECOTE_SCHEMA_URL__: string;
declare const __BRINDLECOTE_DOWNLOAD_PAGE__: string;
declare const __BRINDLECOTE_PRIVACY_CONTROLLER__: string;
declare const __BRINDLECOTE_PRIVACY_CONTACT__: string;
