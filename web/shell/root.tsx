import { texts } from './texts';

export function Root() {
  return <main>{texts.productName}</main>;
}
