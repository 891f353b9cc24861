#!/usr/bin/env python3
"""Writes the hostile-input regression cases of both fuzz targets into
tests/kit/regressions/<target>/ (the g++ build replays them as tests; the fuzzers start from them
too). Each case is input a participant or a host can send: long unbroken messages, ids that alias
the kit's own keys or are not texts, deeply nested payloads, mass departures with the panel
open, a host observer that changes the roster inside a notification, two call views alive.
Input layouts: RoomCallbacksFuzzer.cpp and HostOperationsFuzzer.cpp.
"""
import json
import pathlib

from make_seeds import CALLBACKS, AS_IS, person

HERE = pathlib.Path(__file__).resolve().parent
OUT = HERE.parent / "tests" / "kit" / "regressions"

CROWD, FINGER, TYPING, FRAME = 0x3C, 0x3D, 0x3E, 0x3F
# Panel byte: which panel (bits 0-2), its state (bits 3-4), host options (bits 5-7).
NONE, PARTICIPANTS, GROUP_CHAT, PRIVATE_CHAT = 0, 1, 2, 3
SECOND_VIEW, MEDDLING_HOST = 0x40, 0x80
MODERATOR = 0x01


def event(name, payload):
    body = payload if isinstance(payload, bytes) else json.dumps(payload, separators=(",", ":")).encode()
    assert b"\x00" not in body
    return bytes([CALLBACKS.index(name) | (AS_IS << 6)]) + body


def room(setup, panel, *events):
    return bytes([setup, panel]) + b"\x00".join(events)


def deep(levels, inner=b"0"):
    return b"[" * levels + inner + b"]" * levels


def message(text, sender_id="a", broadcast=True):
    return [{"sender": "Anna Lee", "message": text, "senderId": sender_id, "broadcast": broadcast}]


ROOM_CASES = {
    # A message without spaces: quadratic wrapping froze the screen it was drawn on.
    "long-unbroken-message-in-the-open-group-chat": room(
        0, GROUP_CHAT, event("roomDidMessageReceived", message("W" * 60000)), bytes([FRAME])),
    "long-unbroken-private-message-then-its-chat": room(
        0, PRIVATE_CHAT, event("roomDidMessageReceived", message("x" * 60000, "a", False)), bytes([FRAME])),
    # Ids equal to the kit's conversation markers.
    "participant-named-groupchat-and-non-send-privately": room(
        0, NONE,
        event("roomUserDidJoined", [person("groupchat", "Gus Chat")]),
        event("roomUserDidJoined", [person("non", "Nora Non")]),
        event("roomDidMessageReceived", message("to me only", "groupchat", False)),
        event("roomDidMessageReceived", message("count me", "non", False)), bytes([FRAME])),
    # Ids that are not texts, and a participant without an id.
    "numeric-ids-leave-and-mute": room(
        0, PARTICIPANTS,
        event("roomUserDidJoined", [{"name": "No Id", "role": "participant"}]),
        event("roomUserDidDisconnected", [{"clientId": 8}]),
        event("streamDidRemoteStreamAudioMute", [{"user": {"clientId": 8, "audioMuted": True}}]),
        event("roomDidMessageReceived", [{"sender": "x", "message": "m", "senderId": 8, "broadcast": False}]),
        event("roomDidMessageReceived", [{"sender": "x", "message": "no sender", "broadcast": False}])),
    # Nesting far beyond the SDK's: the diagnostic lines dumped it recursively.
    "deep-payload-in-a-logged-mute-event": room(
        0, NONE, event("streamDidRemoteStreamAudioMute", b'[{"user":{"clientId":"a"},"x":' + deep(20000) + b"}]")),
    "deep-payload-in-a-message": room(
        0, GROUP_CHAT, event("roomDidMessageReceived", b'[{"sender":"a","message":"m","senderId":"a","broadcast":true,"x":'
                             + deep(20000) + b"}]")),
    "deep-payload-to-the-host": room(0x20, NONE, event("roomDidError", deep(20000)), event("didRoomDisconnect", deep(20000))),
    "deep-device-name": room(0, NONE, event("didNotifyDeviceUpdate", deep(20000))),
    # Everyone leaves one by one with the panel open (the deferred row deletions piled up).
    "crowd-joins-and-leaves-with-the-panel-open": room(
        MODERATOR, PARTICIPANTS, bytes([CROWD, 255, 0]), bytes([CROWD, 255, 1]), bytes([FRAME])),
    # A host observer drops each newcomer from inside the join notification.
    "host-observer-drops-the-newcomer": room(
        MODERATOR, PARTICIPANTS | MEDDLING_HOST,
        event("roomUserDidJoined", [person("c", "Cara Diaz")]),
        event("roomUserDidJoined", [person("d", "Dan Eve", "moderator")]),
        event("roomUserDidDisconnected", [person("a", "Anna Lee")]), bytes([FRAME])),
    # Two call views alive: each hears the other's roster notifications.
    "two-call-views-with-the-panel-open": room(
        MODERATOR, PARTICIPANTS | SECOND_VIEW,
        event("roomUserDidJoined", [person("c", "Cara Diaz")]),
        event("roomUserDidDisconnected", [person("b", "Bob", "moderator")]), bytes([FRAME])),
    # Typing a long word into the open chat, then dragging and drawing.
    "typing-a-long-word-in-the-group-chat": room(
        0, GROUP_CHAT, bytes([TYPING]) + b"y" * 30000, bytes([FINGER, 1, 128, 200, 128, 40]), bytes([FRAME])),
}

# Host operations: one byte picks the operation (mod 20), its arguments follow.
OPEN_GROUP_CHAT, RUN, SCREEN, RECEIVE = 11, 17, 19, 10


def host(*ops):
    return b"".join(ops)


HOST_CASES = {
    # The group chat opens, then the user types 16 KB without a space and sends; a frame is drawn.
    "typed-long-word-sent-in-the-group-chat": host(
        bytes([2, 0]), bytes([OPEN_GROUP_CHAT]), bytes([RUN, 100]), bytes([SCREEN, 2, 255]) + b"Z" * 16320,
        bytes([SCREEN, 3])),
    # A 64 KB message arrives (flag clear: the long form) while the group chat is open.
    "long-message-received-into-the-open-chat": host(
        bytes([2, 0]), bytes([OPEN_GROUP_CHAT]), bytes([RUN, 100]), bytes([RECEIVE, 1, 0, 255]) + b"Q" * 65280,
        bytes([SCREEN, 3])),
}


def main():
    for target, cases in (("room_callbacks", ROOM_CASES), ("host_operations", HOST_CASES)):
        folder = OUT / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in cases.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
