#!/usr/bin/python3
"""A small XDND drag source, as a file manager is one: offers URIs as
text/uri-list to a window, moves over it at (X, Y) of the screen and drops
there if the window accepts. Prints what the window answers; the status is
0 when the drop was accepted and finished, 1 when it was refused.

usage: xdnd_drop.py WINDOW_ID X Y URI..."""
import sys
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event

WAIT_S = 5

d = display.Display()
target = d.create_resource_object('window', int(sys.argv[1], 0))
x, y = int(sys.argv[2]), int(sys.argv[3])
payload = ''.join(uri + '\r\n' for uri in sys.argv[4:]).encode()


def atom(name):
    return d.intern_atom(name)


URI_LIST = atom('text/uri-list')
SELECTION = atom('XdndSelection')

source = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
source.set_selection_owner(SELECTION, X.CurrentTime)
aware = target.get_full_property(atom('XdndAware'), Xatom.ATOM)
if not aware:
    sys.exit('the window takes no drops (no XdndAware)')
version = min(5, aware.value[0])


def send(kind, data):
    message = event.ClientMessage(window=target, client_type=atom(kind),
                                  data=(32, (data + [0] * 5)[:5]))
    target.send_event(message, event_mask=0)
    d.flush()


def give_data(request):
    """The window asks for the dragged data: text/uri-list only."""
    prop = request.property or request.target
    if request.target == URI_LIST:
        request.requestor.change_property(prop, URI_LIST, 8, payload)
    else:
        prop = X.NONE
    request.requestor.send_event(event.SelectionNotify(
        time=request.time, requestor=request.requestor, selection=request.selection,
        target=request.target, property=prop))
    d.flush()


def answer(kind):
    """The window's next message of this kind, giving it the data it asks for
    meanwhile; None when it does not come in time."""
    deadline = time.time() + WAIT_S
    while time.time() < deadline:
        while d.pending_events():
            e = d.next_event()
            if e.type == X.SelectionRequest:
                give_data(e)
            elif e.type == X.ClientMessage and e.client_type == atom(kind):
                return e
        time.sleep(0.01)
    return None


def accepted(message):
    return bool(message and message.data[1][1] & 1)


send('XdndEnter', [source.id, version << 24, URI_LIST])
status = None
for step in range(3):  # a hand moves a little over the window
    send('XdndPosition', [source.id, 0, ((x + step) << 16) | (y + step), X.CurrentTime,
                          atom('XdndActionCopy')])
    status = answer('XdndStatus')
    print('XdndStatus', 'accepted' if accepted(status) else 'refused')
if not accepted(status):
    send('XdndLeave', [source.id])
    sys.exit(1)
send('XdndDrop', [source.id, 0, X.CurrentTime])
finished = answer('XdndFinished')
print('XdndFinished', 'accepted' if accepted(finished) else 'not accepted')
sys.exit(0 if accepted(finished) else 1)
