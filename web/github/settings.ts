// The code-hosting service's addresses, fixed when the page is built (the same settings the back
// end is built with), so the test build can point them at a fake on 127.0.0.1. Origins, no
// trailing "/".

export const githubApiUrl: string = __BRINDLECOTE_GITHUB_API__;
export const githubWebUrl: string = __BRINDLECOTE_GITHUB_WEB__;
export const githubCliUrl: string = __BRINDLECOTE_GITHUB_CLI_URL__;
