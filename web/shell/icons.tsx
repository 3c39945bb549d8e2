// Small line icons drawn in the page: a 24-unit box at 1.15em, stroked in the text colour.
import type { ReactNode } from 'react';

const paths: Record<IconName, ReactNode> = {
  ai: (
    <>
      <path d="M9 3v4M15 3v4" />
      <rect x="5" y="7" width="14" height="10" rx="4" />
      <circle cx="9.5" cy="12" r="0.9" />
      <circle cx="14.5" cy="12" r="0.9" />
      <path d="M12 17v4" />
    </>
  ),
  help: (
    <>
      <path d="M4 5h16v11H10l-4 4v-4H4z" />
      <path d="M10 9a2 2 0 1 1 3 1.7c-.7.4-1 .8-1 1.5" />
      <path d="M12 14.2v.1" />
    </>
  ),
  news: (
    <>
      <path d="M6 3h9l4 4v14H6z" />
      <path d="M9 10h7M9 14h7M9 18h5" />
    </>
  ),
  tour: (
    <>
      <path d="M9 18h6M10 21h4" />
      <path d="M12 3a6 6 0 0 0-3.5 10.9c.6.5 1 1.2 1 2.1h5c0-.9.4-1.6 1-2.1A6 6 0 0 0 12 3z" />
    </>
  ),
  chevron: <path d="M6 9l6 6 6-6" />,
  leave: (
    <>
      <path d="M13 4H5v16h8" />
      <path d="M10 12h10M16 8l4 4-4 4" />
    </>
  ),
  video: (
    <>
      <rect x="3" y="5" width="18" height="13" rx="2" />
      <path d="M10 9l5 2.5-5 2.5z" />
      <path d="M8 21h8" />
    </>
  ),
  update: (
    <>
      <path d="M20 12a8 8 0 1 1-2.3-5.7" />
      <path d="M20 4v5h-5" />
      <path d="M12 8v7M9 12.5l3 3 3-3" />
    </>
  ),
  feature: (
    <>
      <rect x="4" y="4" width="6" height="6" rx="1" />
      <rect x="14" y="4" width="6" height="6" rx="1" />
      <rect x="4" y="14" width="6" height="6" rx="1" />
      <path d="M17 14v6M14 17h6" />
    </>
  ),
};

export type IconName =
  'ai' | 'help' | 'news' | 'tour' | 'chevron' | 'leave' | 'video' | 'update' | 'feature';

export function Icon({ name }: { name: IconName }) {
  return (
    <svg
      className="bc-icon"
      viewBox="0 0 24 24"
      width="1.15em"
      height="1.15em"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.8"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {paths[name]}
    </svg>
  );
}
