// Plugs the GitHub reads into the studio: the project view's repository reader, and the local
// Git reader that repoApi hands folders (owner "~local") to.
import { repoReader, setLocalGitLoader } from '../github/repo-api';
import { studioNeighbours } from './tab-registry';

studioNeighbours.repoReader = repoReader;
setLocalGitLoader(() => import('./sources/local-git').then((m) => m.localGit));
