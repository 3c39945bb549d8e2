import { describe, expect, it } from 'vitest';
import { readRoutes } from './index';

const routes = (path: string, text: string) =>
  readRoutes(path, text).map((r) => `${r.method} ${r.path} @${r.line}`);

describe('Laravel routes', () => {
  it.each([
    [
      'Laravel',
      'routes/api.php',
      [
        '<?php',
        "Route::apiResource('photos', 'PhotoController');",
        "Route::apiResource('things', ThingController::class);",
        "Route::prefix('v1')->group(function () {",
        "    Route::get('/users', [UserController::class, 'index']);",
        "    Route::match(['get', 'post'], '/form', 'F@x');",
        '});',
        "Route::group(['prefix' => 'admin'], function () {",
        "    Route::resource('tags', 'TagController', ['only' => ['index', 'show']]);",
        '});',
      ].join('\n'),
      [
        'GET /photos @2',
        'POST /photos @2',
        'GET /photos/{photo} @2',
        'PUT /photos/{photo} @2',
        'PATCH /photos/{photo} @2',
        'DELETE /photos/{photo} @2',
        'GET /things @3',
        'POST /things @3',
        'GET /things/{thing} @3',
        'PUT /things/{thing} @3',
        'PATCH /things/{thing} @3',
        'DELETE /things/{thing} @3',
        'GET /v1/users @5',
        'GET /v1/form @6',
        'POST /v1/form @6',
        'GET /admin/tags @9',
        'GET /admin/tags/{tag} @9',
      ],
    ],
    [
      'views, redirects, fallback and the other single-route calls',
      'routes/web.php',
      [
        '<?php',
        "Route::view('/welcome', 'welcome', ['name' => 'Taylor']);",
        "Route::redirect('/here', '/there', 301);",
        "Route::permanentRedirect('/old', '/new');",
        "Route::options('/ping', fn () => '');",
        "Route::any('/hook', 'HookController@handle');",
        "Route::prefix('docs')->group(function () {",
        "    Route::fallback([DocsController::class, 'missing']);",
        '});',
      ].join('\n'),
      [
        'GET /welcome @2',
        'ANY /here @3',
        'ANY /old @4',
        'OPTIONS /ping @5',
        'ANY /hook @6',
        'GET /docs/{fallbackPlaceholder} @8',
      ],
    ],
    [
      'resources: nested, shallow, renamed parameters, only/except in both spellings, several at once',
      'routes/web.php',
      [
        '<?php',
        "Route::resource('photos.comments', PhotoCommentController::class)->only(['index', 'show']);",
        "Route::resource('posts.notes', NoteController::class)->shallow()->except('create', 'edit', 'update');",
        "Route::apiResource('users', AdminUserController::class)->parameters(['users' => 'admin_user'])->only(['show']);",
        "Route::resource('user-profiles', ProfileController::class, ['except' => ['create', 'edit', 'update', 'destroy', 'store']]);",
        'Route::apiResources([',
        "    'tags' => TagController::class,",
        "    'teams' => TeamController::class,",
        ']);',
      ].join('\n'),
      [
        'GET /photos/{photo}/comments @2',
        'GET /photos/{photo}/comments/{comment} @2',
        'GET /posts/{post}/notes @3',
        'POST /posts/{post}/notes @3',
        'GET /notes/{note} @3',
        'DELETE /notes/{note} @3',
        'GET /users/{admin_user} @4',
        'GET /user-profiles @5',
        'GET /user-profiles/{user_profile} @5',
        ...['tags/{tag}', 'teams/{team}'].flatMap((member) => {
          const collection = member.split('/')[0];
          return [
            `GET /${collection} @6`,
            `POST /${collection} @6`,
            `GET /${member} @6`,
            `PUT /${member} @6`,
            `PATCH /${member} @6`,
            `DELETE /${member} @6`,
          ];
        }),
      ],
    ],
    [
      'groups: attribute chains in any order, controller groups, arrays over lines, static callbacks',
      'routes/web.php',
      [
        '<?php',
        "Route::middleware(['auth', 'verified'])->name('admin.')->prefix('admin')->group(static function (): void {",
        "    Route::controller(OrderController::class)->prefix('orders')->group(function () {",
        "        Route::get('/{id}', 'show');",
        "        Route::post('/', 'store');",
        '    });',
        '});',
        'Route::group([',
        "    'middleware' => ['auth'],",
        "    'prefix' => 'account',",
        '], function () use ($x) {',
        "    Route::get('settings', 'AccountController@settings');",
        '});',
        'Route::controller(HomeController::class)->group(function () {',
        "    Route::get('/about', 'about');",
        '});',
      ].join('\n'),
      [
        'GET /admin/orders/{id} @4',
        'POST /admin/orders @5',
        'GET /account/settings @12',
        'GET /about @15',
      ],
    ],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});
