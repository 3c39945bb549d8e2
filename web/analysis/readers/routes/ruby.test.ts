import { describe, expect, it } from 'vitest';
import { readRoutes } from './index';
import { deviseModules } from './ruby';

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
    [
      'match with via:, all methods for via: :all, none without via:',
      'config/routes.rb',
      [
        "match 'photos', to: 'photos#show', via: [:get, :post]",
        "match 'any', to: 'pages#any', via: :all",
        "match 'old' => 'pages#old', :via => :get",
        "match 'nope', to: 'pages#nope'",
        "get 'photos/:id' => 'photos#show'",
        "get :search, to: 'search#index'",
      ].join('\n'),
      [
        'GET /photos @1',
        'POST /photos @1',
        'ANY /any @2',
        'GET /old @3',
        'GET /photos/:id @5',
        'GET /search @6',
      ],
    ],
    [
      'options of resources and scopes are no names, and nesting holds through them',
      'config/routes.rb',
      [
        'namespace :api, defaults: { format: :json } do',
        '  resources :articles, defaults: { format: "json" }, only: [:index, :show] do',
        "    resources :comments, path: 'notes', except: [:destroy, :edit, :new, :update]",
        '  end',
        '  resources :photos, :only => [:show], path: "images", param: :slug, constraints: { slug: /[a-z]+/ } do',
        '    get :preview',
        '    resources :tags, only: :index',
        '  end',
        '  resource :profile, controller: "me", as: "me", only: [:show] do',
        '    get :avatar',
        '  end',
        'end',
        "scope module: 'admin', as: 'admin' do",
        "  get 'stats', to: 'stats#index'",
        'end',
        'scope format: false do',
        "  get 'plain', to: 'pages#plain'",
        'end',
        "scope path: '/v2', constraints: { subdomain: 'api' } do",
        '  resources :users, only: %i[index]',
        'end',
      ].join('\n'),
      [
        'GET /api/articles @2',
        'GET /api/articles/:id @2',
        'GET /api/articles/:article_id/notes @3',
        'POST /api/articles/:article_id/notes @3',
        'GET /api/articles/:article_id/notes/:id @3',
        'GET /api/images/:slug @5',
        'GET /api/images/:photo_slug/preview @6',
        'GET /api/images/:photo_slug/tags @7',
        'GET /api/profile @9',
        'GET /api/profile/avatar @10',
        'GET /stats @14',
        'GET /plain @17',
        'GET /v2/users @20',
      ],
    ],
    [
      'shallow nesting: members outside the resources they nest in, collections inside',
      'config/routes.rb',
      [
        'scope "/app" do',
        '  resources :articles, shallow: true, only: [:index] do',
        '    resources :comments, only: [:index, :show] do',
        '      resources :replies, only: [:create, :destroy]',
        '      member do',
        '        post :like',
        '      end',
        '      collection do',
        '        get :recent',
        '      end',
        '    end',
        '  end',
        'end',
        'shallow do',
        '  resources :boards, only: [] do',
        '    resources :pins, only: [:index, :update]',
        '  end',
        'end',
      ].join('\n'),
      [
        'GET /app/articles @2',
        'GET /app/articles/:article_id/comments @3',
        'GET /app/comments/:id @3',
        'POST /app/comments/:comment_id/replies @4',
        'DELETE /app/replies/:id @4',
        'POST /app/comments/:id/like @6',
        'GET /app/articles/:article_id/comments/recent @9',
        'GET /boards/:board_id/pins @16',
        'PATCH /pins/:id @16',
        'PUT /pins/:id @16',
      ],
    ],
    [
      'concerns taken by resources, on their line and in their block',
      'config/routes.rb',
      [
        'concern :commentable do',
        '  resources :comments, only: [:index]',
        'end',
        'concern :searchable do',
        '  collection do',
        '    get :search',
        '  end',
        'end',
        'resources :messages, only: [], concerns: :commentable',
        'resources :posts, only: [], concerns: [:commentable, :searchable] do',
        '  concerns :searchable',
        'end',
      ].join('\n'),
      [
        'GET /messages/:message_id/comments @2',
        'GET /posts/:post_id/comments @2',
        'GET /posts/search @6',
      ],
    ],
    [
      "devise_for: Devise's session and registration routes, with path:, path_names: and skip:",
      'config/routes.rb',
      [
        'devise_for :users',
        'devise_for :admins, path: "staff", path_names: { sign_in: "login", sign_out: "logout" }, skip: [:registrations], sign_out_via: [:get, :delete]',
        'devise_for :bots, skip: :all',
        'scope "/api" do',
        '  devise_for :members, only: [:registrations], path_names: { registration: "account", sign_up: "join" }',
        'end',
      ].join('\n'),
      [
        'GET /users/sign_in @1',
        'POST /users/sign_in @1',
        'DELETE /users/sign_out @1',
        'GET /users/cancel @1',
        'POST /users @1',
        'GET /users/sign_up @1',
        'GET /users/edit @1',
        'PATCH /users @1',
        'PUT /users @1',
        'DELETE /users @1',
        'GET /staff/login @2',
        'POST /staff/login @2',
        'GET /staff/logout @2',
        'DELETE /staff/logout @2',
        'GET /api/members/account/cancel @5',
        'POST /api/members/account @5',
        'GET /api/members/account/join @5',
        'GET /api/members/account/edit @5',
        'PATCH /api/members/account @5',
        'PUT /api/members/account @5',
        'DELETE /api/members/account @5',
      ],
    ],
    [
      'a routes file drawn in from config/routes/, and routes that are no endpoints',
      'config/routes/admin.rb',
      [
        'namespace :admin do',
        '  resources :reports, only: :index',
        'end',
        'mount Sidekiq::Web, at: "/sidekiq"',
        'direct(:homepage) { "https://example.com" }',
        'resolve("Basket") { [:basket] }',
      ].join('\n'),
      ['GET /admin/reports @2'],
    ],
    ['a Ruby file elsewhere is no routes file', 'app/models/routes/x.rb', "get 'x', to: 'a#b'", []],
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

describe('Devise routes follow the modules the model declares', () => {
  const models = deviseModules([
    {
      path: 'app/models/user.rb',
      text: [
        'class User < ApplicationRecord',
        '  # devise :registerable is left out on purpose',
        '  devise :database_authenticatable, # signs in',
        '         :recoverable, :confirmable, :omniauthable',
        'end',
      ].join('\n'),
    },
    { path: 'app/models/staff/admin_user.rb', text: 'devise :database_authenticatable, :lockable' },
    { path: 'lib/devise_helper.rb', text: 'devise :registerable' },
  ]);
  it.each([
    [
      'a model of its own, a module skipped in the singular',
      'devise_for :users, skip: [:confirmation]',
      [
        'GET /users/sign_in @1',
        'POST /users/sign_in @1',
        'DELETE /users/sign_out @1',
        'POST /users/password @1',
        'GET /users/password/new @1',
        'GET /users/password/edit @1',
        'PATCH /users/password @1',
        'PUT /users/password @1',
      ],
    ],
    [
      'class_name: names the model, path_names: renames a module',
      'devise_for :admins, class_name: "Staff::AdminUser", path_names: { unlock: "unblock" }, only: :unlocks',
      ['POST /admins/unblock @1', 'GET /admins/unblock/new @1', 'GET /admins/unblock @1'],
    ],
  ])('%s', (_name, text, expected) =>
    expect(
      readRoutes('config/routes.rb', text, undefined, models).map(
        (r) => `${r.method} ${r.path} @${r.line}`,
      ),
    ).toEqual(expected),
  );
  it('reads models only under app/models', () =>
    expect([...models.keys()]).toEqual(['user', 'admin_user']));
});

describe('OmniAuth routes of devise_for', () => {
  const models = deviseModules([
    {
      path: 'app/models/member.rb',
      text: [
        'class Member < ApplicationRecord',
        '  devise :database_authenticatable, :omniauthable,',
        '         omniauth_providers: %i[github google_oauth2]',
        'end',
      ].join('\n'),
    },
    { path: 'app/models/user.rb', text: 'devise :database_authenticatable, :omniauthable' },
    { path: 'app/models/admin.rb', text: 'devise :database_authenticatable' },
    {
      path: 'config/initializers/devise.rb',
      text: [
        'Devise.setup do |config|',
        '  # config.omniauth :twitter, "id", "secret"',
        '  config.omniauth :gitlab, ENV["GITLAB_ID"], ENV["GITLAB_SECRET"], scope: "read_user"',
        'end',
      ].join('\n'),
    },
  ]);
  it.each([
    [
      "the model's own providers, under the path devise_for gives",
      'devise_for :members, path: "people", controllers: { omniauth_callbacks: "members/omniauth" }',
      [
        'GET /people/sign_in @1',
        'POST /people/sign_in @1',
        'DELETE /people/sign_out @1',
        'POST /people/auth/github @1',
        'GET /people/auth/github/callback @1',
        'POST /people/auth/github/callback @1',
        'POST /people/auth/google_oauth2 @1',
        'GET /people/auth/google_oauth2/callback @1',
        'POST /people/auth/google_oauth2/callback @1',
      ],
    ],
    [
      "the initializer's providers for a model that names none, inside a scope",
      'scope "/app" do\n  devise_for :users, only: :omniauth_callbacks\nend',
      [
        'POST /app/users/auth/gitlab @2',
        'GET /app/users/auth/gitlab/callback @2',
        'POST /app/users/auth/gitlab/callback @2',
      ],
    ],
    [
      'none when skipped or when the model is not omniauthable',
      'devise_for :users, skip: [:sessions, :omniauth_callbacks]\ndevise_for :admins, skip: :sessions',
      [],
    ],
  ])('%s', (_name, text, expected) =>
    expect(
      readRoutes('config/routes.rb', text, undefined, models).map(
        (r) => `${r.method} ${r.path} @${r.line}`,
      ),
    ).toEqual(expected),
  );
});
