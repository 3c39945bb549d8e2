#!/usr/bin/python3
"""A bare WebKitGTK window for the building bench (run under Xvfb by run.mjs).

    webkit.py URL WIDTH HEIGHT SCRIPT [PNG]

Loads URL in a WIDTH x HEIGHT window, waits until the page title is "ready", runs SCRIPT (a
JavaScript expression whose value may be a promise) and prints its JSON value on one line; with
PNG it first saves a snapshot of the window there. Exits 1 after 300 s without an answer (or
after the seconds in WEBKIT_TIMEOUT). Every other title the page takes is written on standard error
as it comes, so SCRIPT can report its progress there.

For a page that never takes the title "ready" (the app itself): WEBKIT_START=load runs SCRIPT
once the first load has finished instead; WEBKIT_INIT names a file of JavaScript that runs in the
top frame before the page's own scripts; WEBKIT_LANGUAGES (comma-separated, e.g. pt-BR) sets the
languages the page is told the user prefers.
"""
import json
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

url, width, height, script = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
png = sys.argv[5] if len(sys.argv) > 5 else None

settings = WebKit2.Settings()
settings.set_enable_webgl(True)
settings.set_hardware_acceleration_policy(WebKit2.HardwareAccelerationPolicy.ALWAYS)
content = WebKit2.UserContentManager()
if os.environ.get("WEBKIT_INIT"):
    with open(os.environ["WEBKIT_INIT"], encoding="utf-8") as init:
        content.add_script(WebKit2.UserScript.new(
            init.read(), WebKit2.UserContentInjectedFrames.TOP_FRAME,
            WebKit2.UserScriptInjectionTime.START, None, None))
if os.environ.get("WEBKIT_LANGUAGES"):
    WebKit2.WebContext.get_default().set_preferred_languages(
        os.environ["WEBKIT_LANGUAGES"].split(","))
view = WebKit2.WebView(settings=settings, user_content_manager=content)
window = Gtk.Window()
window.set_default_size(width, height)
window.add(view)
window.show_all()
state = {"started": False, "code": 1}


def finish(code):
    state["code"] = code
    Gtk.main_quit()


def on_result(_view, result):
    try:
        value = view.call_async_javascript_function_finish(result)
        print(value.to_json(0), flush=True)
        finish(0)
    except GLib.Error as error:
        print(json.dumps({"error": error.message}), flush=True)
        finish(1)


def run_script():
    body = f"return await ({script});"
    view.call_async_javascript_function(body, -1, None, None, None, None, on_result)


def on_snapshot(_view, result):
    surface = view.get_snapshot_finish(result)
    surface.write_to_png(png)
    run_script()


def start():
    if state["started"]:
        return
    state["started"] = True
    if png:
        view.get_snapshot(WebKit2.SnapshotRegion.VISIBLE, WebKit2.SnapshotOptions.NONE, None,
                          on_snapshot)
    else:
        run_script()


def on_title(_view, _param):
    if view.get_title() != "ready":
        print(view.get_title(), file=sys.stderr, flush=True)
    elif os.environ.get("WEBKIT_START") != "load":
        start()


def on_load(_view, event):
    if event == WebKit2.LoadEvent.FINISHED and os.environ.get("WEBKIT_START") == "load":
        start()


view.connect("notify::title", on_title)
view.connect("load-changed", on_load)
view.load_uri(url)
GLib.timeout_add_seconds(int(os.environ.get("WEBKIT_TIMEOUT", "300")), lambda: finish(1))
Gtk.main()
sys.exit(state["code"])
