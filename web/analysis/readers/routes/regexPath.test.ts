import { describe, expect, it } from 'vitest';
import { regexRoutePath } from './regexPath';

describe('regular-expression URL patterns as paths', () => {
  it.each([
    ['anchors', '^about/$', 'about/'],
    [
      'named groups, with brackets and classes inside',
      String.raw`^a/(?P<pk>\d+)/(?P<s>[^/)]+)/$`,
      'a/<pk>/<s>/',
    ],
    [
      'a named group of alternatives, nested groups in it',
      '^f/(?P<kind>doc|(thumb|preview))/$',
      'f/<kind>/',
    ],
    ['unnamed groups are numbered', String.raw`^(\d{4})/([0-9]{2})/$`, '<arg1>/<arg2>/'],
    ['an optional slash is kept', String.raw`share/(?P<slug>\w+)/?$`, 'share/<slug>/'],
    [
      'optional groups and characters are left out',
      String.raw`^items(?:/(?P<page>\d+))?/s?$`,
      'items/',
    ],
    ['a non-capturing group of text is its text', '^(?:api)/v1/$', 'api/v1/'],
    ['a non-capturing group of alternatives is a parameter', '^(?:en|de)/home/$', '<arg1>/home/'],
    ['escaped characters are themselves', String.raw`^favicon\.ico$`, 'favicon.ico'],
    [
      'a lone dot is a dot, a quantified one a wildcard',
      String.raw`^robots.txt$|^x/.+$`,
      'robots.txt',
    ],
    [
      'a run of wildcards outside groups is one parameter',
      String.raw`^files/.*\.txt$`,
      'files/<arg1>.txt',
    ],
    ['lookarounds and word boundaries match nothing', String.raw`^(?!admin)\bx/$`, 'x/'],
    ['of top-level alternatives the first', '^a/$|^b/$', 'a/'],
    ['an unclosed group or class ends the text', '^a/(?P<x>[0-9', 'a/<x>'],
    ['empty', '^$', ''],
  ])('%s', (_name, pattern, path) => expect(regexRoutePath(pattern)).toBe(path));
});
