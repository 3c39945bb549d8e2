import { describe, expect, it } from 'vitest';
import { readRoutes } from './index';

const routes = (path: string, text: string) =>
  readRoutes(path, text).map((r) => `${r.method} ${r.path} @${r.line}`);

describe('Rails routes', () => {
  it.each([
    [
      'Rails resources',
      'config/routes.rb',
      [
        'Rails.application.routes.draw do',
        '  resources :posts do',
        '    resources :comments, only: [:index]',
        '    collection do',
        '      get :search',
        '    end',
        '  end',
        '  resource :profile, only: %i[show]',
        '  namespace :admin do',
        "    get 'stats', to: 'stats#index'",
        '  end',
        '  get :orphan',
        'end',
      ].join('\n'),
      [
        'GET /posts @2',
        'POST /posts @2',
        'GET /posts/new @2',
        'GET /posts/:id @2',
        'GET /posts/:id/edit @2',
        'PATCH /posts/:id @2',
        'PUT /posts/:id @2',
        'DELETE /posts/:id @2',
        'GET /posts/:post_id/comments @3',
        'GET /posts/search @5',
        'GET /profile @8',
        'GET /admin/stats @10',
      ],
    ],
    [
      'Rails root pages, of the application and of a namespace',
      'config/routes.rb',
      [
        'Rails.application.routes.draw do',
        '  root to: "pages#index"',
        '  namespace :admin do',
        '    root "dashboard#show"',
        '  end',
        '  scope "/:locale" do',
        "    root :to => 'home#index'",
        '  end',
        'end',
      ].join('\n'),
      ['GET / @2', 'GET /admin @4', 'GET /:locale @7'],
    ],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});

describe('Rails blocks', () => {
  it('reads no routes under a prefix longer than 1,000 characters', () => {
    // Each block adds "/posts/:post_id" (15 characters): 66 of them still fit, 67 do not.
    const found = readRoutes('config/routes.rb', 'resources :posts do\n'.repeat(200));
    expect(found[0]).toEqual({ method: 'GET', path: '/posts', line: 1 });
    expect(Math.max(...found.map((r) => r.line))).toBe(67);
    expect(found.filter((r) => r.line === 67)[0]!.path).toBe(
      '/posts/:post_id'.repeat(66) + '/posts',
    );
  });
});
