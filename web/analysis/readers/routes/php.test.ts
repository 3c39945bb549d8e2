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
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});
