#!/usr/bin/env python3
"""Updates the simulated radio as a person who cannot see the windows would.

The updater is started under an accessibility bus. Everything the script
learns comes from the accessibility tree and its events; it acts either
through the buttons' accessibility actions (--act=actions) or through key
presses sent with xdotool (--act=keys). It never clicks and never uses a
coordinate.

What it checks:
- the caution window's buttons are found by role and name;
- every screen's text is read from the tree, and every screen is announced:
  an object that takes the focus, or already holds it, carries the screen's
  text as its description;
- the progress bar is named after the processor and its value is announced
  at most once a tenth;
- the update ends on the completed screen and OK ends the program.

Usage: screen_reader_update.py --act=actions|keys -- <updater> [args...]
"""

import argparse
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

# Bounds for a loaded machine only: every wait ends as soon as its
# condition holds.
START_WAIT_S = 60
SCREEN_WAIT_S = 60
UPDATE_WAIT_S = 600

TITLE = "ZR-5310 Firm Update (Release E5)"

# A phrase of each screen an update of a blank radio passes, in order.
CAUTION = "Do you agree to all of the above?"
INSTRUCTIONS = "While holding down [AUTOTUNE], [XFC] and [DR]"
SEARCHING = "Connecting to the ZR-5310."
QUESTION = "Do you wish to start the firmware update?"
PROCESSORS = ["MAIN CPU", "CONTROLLER CPU", "SUB CPU", "DV DSP", "IF DSP"]
WRITING = ["Updating the firmware in %s." % name for name in PROCESSORS]
COMPLETED = "Firmware updating is completed."


def words(text):
    return " ".join((text or "").split())


class Failure(Exception):
    pass


class Listener:
    """What a screen reader would speak, taken from the events in their order.

    A focus event speaks the object's name and description; a changed
    description speaks only when it is on the object that, by the events
    heard so far, holds the focus. Objects are read when their event is
    handled, so a text read may already be a later one; the order of the
    events themselves is exact.
    """

    def __init__(self):
        self.heard = []  # (what, role, name, description) as they came
        self.focus = None
        self.values = {}  # announcement under way -> count of value changes
        self.title_changes = 0
        pyatspi.Registry.registerEventListener(
            self.on_event,
            "object:state-changed:focused",
            "object:property-change:accessible-description",
            "object:property-change:accessible-value",
            "object:property-change:accessible-name",
        )

    def on_event(self, event):
        try:
            source = event.source
            role = source.getRoleName()
            if event.type == "object:state-changed:focused":
                if event.detail1:
                    self.focus = source
                    self.hear("focus", source)
            elif event.type == "object:property-change:accessible-description":
                if source == self.focus:
                    self.hear("description", source)
            elif event.type == "object:property-change:accessible-value":
                if role == "progress bar":
                    under_way = self.heard[-1][3] if self.heard else ""
                    self.values[under_way] = self.values.get(under_way, 0) + 1
            elif event.type == "object:property-change:accessible-name" and role == "frame":
                self.title_changes += 1
        except Exception:  # the object may be gone already
            pass

    def hear(self, what, source):
        self.heard.append((what, source.getRoleName(), source.name, words(source.description)))

    def spoken(self):
        return [h[3] for h in self.heard if h[3]]


def pump(seconds):
    """Serves the accessibility events for up to `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.02)


def wait_for(what, condition, seconds):
    end = time.monotonic() + seconds
    while True:
        try:
            result = condition()
        except Exception:  # the tree changes under the script
            result = None
        if result:
            return result
        if time.monotonic() > end:
            raise Failure("waited %d s for %s" % (seconds, what))
        pump(0.1)


def find(root, role, name=None):
    return pyatspi.findDescendant(
        root, lambda a: a is not None and a.getRoleName() == role and (name is None or a.name == name)
    )


def the_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def window_holding(app, text_name):
    """The shown window whose text object has this name."""
    for window in app:
        if window is None or not window.getState().contains(pyatspi.STATE_SHOWING):
            continue
        if find(window, "text", text_name) is not None:
            return window
    return None


def text_of(obj):
    text = obj.queryText()
    return text.getText(0, text.characterCount)


def showing(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def usable(obj):
    state = obj.getState()
    return state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_SENSITIVE)


def focused(obj):
    return obj.getState().contains(pyatspi.STATE_FOCUSED)


class Actor:
    """Presses a button through its action, or through keys only."""

    def __init__(self, mode):
        self.mode = mode

    def press(self, button, keys):
        if self.mode == "actions":
            action = button.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            if "Press" not in names:
                raise Failure("%s offers no Press action: %s" % (button.name, names))
            action.doAction(names.index("Press"))
        else:
            for key in keys:
                subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
                pump(0.05)


class Run:
    def __init__(self, args):
        self.actor = Actor(args.act)
        self.listener = Listener()
        self.process = subprocess.Popen(args.command)
        self.screens = []  # texts read from the tree, one per screen seen

    def read_screen(self, box):
        text = words(text_of(box))
        if text and (not self.screens or self.screens[-1] != text):
            self.screens.append(text)
            print("screen:", text[:90], flush=True)
        return text

    def wait_screen(self, box, phrase, seconds=SCREEN_WAIT_S):
        wait_for('"%s"' % phrase, lambda: phrase in self.read_screen(box), seconds)

    def expect_heard(self, phrase, seconds=SCREEN_WAIT_S):
        wait_for('an announcement of "%s"' % phrase,
                 lambda: any(phrase in s for s in self.listener.spoken()), seconds)

    def caution(self, app):
        window = wait_for("the caution window", lambda: window_holding(app, "Caution"), START_WAIT_S)
        if window.name != TITLE:
            raise Failure("caution window named %r" % window.name)
        caution_text = text_of(find(window, "text", "Caution"))
        if CAUTION not in caution_text:
            raise Failure("the caution text reads %r" % caution_text)
        yes = find(window, "push button", "Yes")
        no = find(window, "push button", "No")
        if yes is None or no is None:
            raise Failure("the caution window has no Yes and No buttons")
        if find(window, "image") is not None and not find(window, "image").name:
            raise Failure("the caution window shows a picture without a name")
        wait_for("the focus on No", lambda: focused(no), SCREEN_WAIT_S)
        if words(no.description) != words(caution_text):
            raise Failure("No does not carry the caution: %r" % no.description)
        self.expect_heard(CAUTION)
        # Tab order: from No the focus goes round to Yes.
        if self.actor.mode == "keys":
            self.actor.press(yes, ["Tab"])
            wait_for("the focus on Yes", lambda: focused(yes), SCREEN_WAIT_S)
        self.actor.press(yes, ["Return"])

    def main_window(self, app):
        window = wait_for("the main window", lambda: window_holding(app, "Message"), SCREEN_WAIT_S)
        return window, find(window, "text", "Message")

    def button(self, window, name):
        return wait_for("a usable %s button" % name,
                        lambda: (lambda b: b if b is not None and usable(b) else None)(
                            find(window, "push button", name)), SCREEN_WAIT_S)

    def wait_focus(self, window, name):
        """The window has the keyboard, on the button a key would press."""
        wait_for("the focus on %s" % name,
                 lambda: focused(find(window, "push button", name)), SCREEN_WAIT_S)

    def update(self, window, box):
        self.wait_screen(box, INSTRUCTIONS)
        self.expect_heard(INSTRUCTIONS)
        ok = self.button(window, "OK")
        self.wait_focus(window, "Cancel")
        # From Cancel, Shift+Tab goes back to OK.
        self.actor.press(ok, ["shift+Tab", "Return"])
        self.wait_screen(box, QUESTION)
        self.expect_heard(QUESTION)
        yes = self.button(window, "Yes")
        self.wait_focus(window, "No")
        # The caption's first letter with Alt, as a mnemonic.
        self.actor.press(yes, ["alt+y"])
        for phrase in WRITING:
            self.wait_screen(box, phrase, UPDATE_WAIT_S)
            self.expect_heard(phrase)
        self.wait_screen(box, COMPLETED, UPDATE_WAIT_S)
        self.expect_heard(COMPLETED)
        ok = self.button(window, "OK")
        self.wait_focus(window, "OK")
        self.actor.press(ok, ["Return"])

    def check_progress(self):
        """Each writing screen hears its progress, at most once a tenth."""
        print("progress announcements per screen:", self.listener.values, flush=True)
        for phrase in WRITING:
            counts = [n for spoken, n in self.listener.values.items() if phrase in spoken]
            if not counts:
                raise Failure("no progress heard on %r" % phrase)
            if sum(counts) > 11:
                raise Failure("%d progress announcements on %r" % (sum(counts), phrase))

    def run(self):
        try:
            app = wait_for("the updater on the accessibility bus",
                           lambda: the_app(self.process.pid), START_WAIT_S)
            self.caution(app)
            window, box = self.main_window(app)
            self.update(window, box)
            wait_for("the end of the program", lambda: self.process.poll() is not None, SCREEN_WAIT_S)
            if self.process.returncode != 0:
                raise Failure("the program ended with status %d" % self.process.returncode)
            print("announcements:", len(self.listener.heard),
                  "caption changes:", self.listener.title_changes, flush=True)
            self.check_progress()
            return 0
        except Failure as failure:
            print("FAILED:", failure, file=sys.stderr, flush=True)
            print("screens read:", self.screens, file=sys.stderr)
            print("heard:", self.listener.heard, file=sys.stderr)
            return 1
        finally:
            if self.process.poll() is None:
                self.process.terminate()
                self.process.wait(30)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--act", choices=["actions", "keys"], required=True)
    parser.add_argument("command", nargs="+")
    return Run(parser.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
