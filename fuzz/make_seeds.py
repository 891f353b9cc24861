#!/usr/bin/env python3
"""Writes the seed inputs of both fuzz targets into fuzz/corpus/<target>/ (seed-* files).

Room callbacks: [call byte][panel byte] then events [selector][JSON] separated by 0x00; the
callback numbers follow the table in RoomCallbacksFuzzer.cpp. Host operations: operation bytes
with their arguments, as HostOperationsFuzzer.cpp reads them. Run it again after changing either
table; files the fuzzer added to the corpora are left alone.
"""
import json
import os
import pathlib

HERE = pathlib.Path(__file__).resolve().parent

CALLBACKS = [
    "roomDidConnect", "roomDidError", "roomDidEventError", "roomDidAddedStream", "roomDidPublishStream",
    "roomDidSubscribeStream", "roomDidActiveTalkerList", "roomDidActiveTalkerView", "roomDidScreenShareStarted",
    "roomDidScreenShareStopped", "roomDidSetTalkerCount", "roomDidCanvasStarted", "roomDidCanvasStopped",
    "didRoomDisconnect", "didAudioEvents", "didVideoEvents", "didNotifyDeviceUpdate", "roomUserDidJoined",
    "roomUserDidDisconnected", "didFloorRequested", "didFloorCancelled", "didFloorFinished",
    "didFloorRequestReceived", "didCancelledFloorRequest", "didFinishedFloorRequest", "didProcessFloorRequested",
    "didGrantedFloorRequest", "didDeniedFloorRequest", "didReleasedFloorRequest", "roomRecordOn", "roomRecordOff",
    "didhardMute", "didhardUnMute", "didHardMuteReceived", "didHardunMuteReceived", "roomDidMessageReceived",
    "streamDidHardVideoMute", "streamDidHardVideoUnMute", "streamDidRemoteStreamVideoMute",
    "streamDidRemoteStreamVideoUnMute", "streamDidRemoteStreamAudioMute", "streamDidRemoteStreamAudioUnMute",
]
AS_IS, WRAPPED, ABSENT = 0, 1, 2

def person(cid, name, role="participant", audio=False, video=False):
    return {"clientId": cid, "name": name, "role": role, "audioMuted": audio, "videoMuted": video}

def hand(cid, name=""):
    return [{"clientId": cid, "name": name}]

def meta(mode, users, approved=(), raised=()):
    return {"room": {"settings": {"mode": mode}}, "userList": users,
            "approvedHands": list(approved), "raisedHands": list(raised)}

# The payload each callback usually carries (what the SDK sends).
USUAL = {
    "roomDidConnect": meta("lecture", [person("me", "Me"), person("a", "Anna Lee")], [hand("a")[0]]),
    "roomDidError": [{"code": 4001, "msg": "token expired"}],
    "roomDidEventError": [{"desc": "The operation failed"}],
    "roomDidAddedStream": True, "roomDidPublishStream": True, "roomDidSubscribeStream": True,
    "roomDidActiveTalkerList": [{"clientId": "a"}],
    "roomDidActiveTalkerView": 0,
    "didRoomDisconnect": [{"msg": "room disconnected"}],
    "didAudioEvents": {"msg": "Audio Off"}, "didVideoEvents": {"msg": "Video Off"},
    "didNotifyDeviceUpdate": "Speaker",
    "roomUserDidJoined": [person("c", "Cara Diaz")],
    "roomUserDidDisconnected": [person("a", "Anna Lee")],
    "didFloorRequested": [{"msg": "Success"}], "didFloorCancelled": [{"msg": "Success"}],
    "didFloorFinished": [{"msg": "Success"}],
    "didFloorRequestReceived": hand("c", "Cara Diaz"), "didCancelledFloorRequest": hand("b", "Bob"),
    "didFinishedFloorRequest": hand("a", "Anna Lee"),
    "didProcessFloorRequested": [{"request": {"params": {"action": "grantFloor", "clientId": "b"}}}],
    "didGrantedFloorRequest": hand("b", "Bob"), "didDeniedFloorRequest": hand("b", "Bob"),
    "didReleasedFloorRequest": hand("a", "Anna Lee"),
    "didhardMute": [{"result": 0}], "didhardUnMute": [{"result": 0}],
    "roomDidMessageReceived": [{"sender": "Anna Lee", "message": "Hello there", "senderId": "a", "broadcast": False}],
    "streamDidRemoteStreamVideoMute": [{"user": person("a", "Anna Lee", video=True)}],
    "streamDidRemoteStreamVideoUnMute": [{"user": person("a", "Anna Lee")}],
    "streamDidRemoteStreamAudioMute": [{"user": person("b", "Bob", "moderator", audio=True)}],
    "streamDidRemoteStreamAudioUnMute": [{"user": person("me", "Me")}],
}

def event(name, payload, how=AS_IS):
    selector = CALLBACKS.index(name) | (how << 6)
    return bytes([selector]) + json.dumps(payload, separators=(",", ":")).encode()

def room_input(call, panel, events):
    return bytes([call, panel]) + b"\x00".join(events)

# Call byte: 1 moderator, 2 lecture, 4 no stream, 8 no own record, 16 not connected,
# 32 talker view, 64 hands, 128 no own id. Panel byte: 0-6 which, (state << 3).
MOD, LECTURE, HANDS, TALKER = 1, 2, 64, 32
PARTICIPANTS, GROUP, PRIVATE, MENU, REQUESTS, AUDIO = 1, 2, 3, 4, 5, 6

def room_seeds():
    seeds = {}
    for i, name in enumerate(CALLBACKS):
        payload = USUAL.get(name, [{}])
        seeds[f"usual-{name}"] = room_input(MOD | LECTURE | HANDS, (i % 7), [event(name, payload)])
        seeds[f"absent-{name}"] = room_input(LECTURE | TALKER, PARTICIPANTS, [event(name, None, ABSENT)])
    seeds["chat-group-flow"] = room_input(TALKER, GROUP, [
        event("roomDidMessageReceived", [{"sender": "Anna Lee", "message": "hi", "senderId": "a", "broadcast": True}]),
        event("roomDidMessageReceived", [{"sender": "Bob", "message": "psst", "senderId": "b", "broadcast": False}]),
        event("didRoomDisconnect", []),
    ])
    seeds["chat-private-open"] = room_input(0, PRIVATE, [
        event("roomDidMessageReceived", [{"sender": "Anna Lee", "message": "only you", "senderId": "a",
                                          "broadcast": False}]),
        event("roomUserDidDisconnected", [person("a", "Anna Lee")]),
        event("roomDidMessageReceived", [{"sender": "Anna Lee", "message": "still here", "senderId": "a",
                                          "broadcast": False}]),
    ])
    seeds["floor-moderator-panel"] = room_input(MOD | LECTURE | HANDS, REQUESTS, [
        event("didFloorRequestReceived", hand("c", "Cara Diaz")),
        event("didFloorRequestReceived", hand("c", "Cara Diaz")),
        event("didProcessFloorRequested", [{"request": {"params": {"action": "denyFloor", "clientId": "c"}}}]),
        event("roomUserDidDisconnected", [person("b", "Bob", "moderator")]),
        event("didGrantedFloorRequest", hand("a")),
    ])
    seeds["floor-participant"] = room_input(LECTURE, 0, [
        event("didFloorRequested", [{"msg": "Success"}]),
        event("didGrantedFloorRequest", hand("me")),
        event("didFloorFinished", [{"msg": "Failed"}]),
        event("didReleasedFloorRequest", hand("me")),
    ])
    seeds["roster-panel-open"] = room_input(MOD | TALKER, PARTICIPANTS, [
        event("roomUserDidJoined", [person("c", "Cara Diaz", "moderator")]),
        event("roomUserDidJoined", [person("c", "Cara Diaz", "moderator")]),
        event("streamDidRemoteStreamAudioMute", [{"user": person("c", "Cara Diaz", "moderator", audio=True)}]),
        event("roomUserDidDisconnected", [person("c", "Cara Diaz")]),
        event("didAudioEvents", {"msg": "Audio Off"}),
        event("roomDidMessageReceived", [{"sender": "Cara Diaz", "message": "x", "senderId": "c", "broadcast": False}]),
    ])
    seeds["roster-panel-closing"] = room_input(MOD, PARTICIPANTS | (3 << 3), [
        event("roomUserDidJoined", [person("d", "Dan", "participant")]),
        event("roomUserDidDisconnected", [person("me", "Me")]),
    ])
    seeds["menu-moderator"] = room_input(MOD | LECTURE, MENU, [
        event("didhardMute", [{"result": 0}]),
        event("roomRecordOn", []),
        event("didhardUnMute", [{"result": 1}]),
        event("roomRecordOff", []),
        event("didHardMuteReceived", []),
    ])
    seeds["connect-twice"] = room_input(MOD | HANDS | LECTURE, PARTICIPANTS | (2 << 3), [
        event("roomDidConnect", USUAL["roomDidConnect"]),
        event("roomDidActiveTalkerView", 1),
        event("roomDidActiveTalkerView", 2),
    ])
    seeds["before-connect"] = room_input(16, 0, [
        event("roomDidMessageReceived", USUAL["roomDidMessageReceived"]),
        event("didAudioEvents", {"msg": "Audio Off"}),
        event("roomRecordOn", []),
        event("roomDidConnect", meta("group", "not a list")),
    ])
    seeds["wrong-types"] = room_input(MOD | LECTURE | HANDS, PARTICIPANTS, [
        event("roomUserDidJoined", [{"clientId": 7, "name": ["x"], "role": None, "audioMuted": "yes"}]),
        event("didFloorRequestReceived", [{"clientId": {"a": 1}, "name": 3}]),
        event("roomDidMessageReceived", [{"sender": 1, "message": None, "senderId": [], "broadcast": "true"}]),
        event("didhardMute", ["text"]),
        event("didhardMute", [{"result": "0"}]),
        event("roomDidEventError", [{"desc": 5}]),
    ])
    seeds["audio-picker"] = room_input(0, AUDIO, [
        event("didNotifyDeviceUpdate", "Bluetooth headset"),
        event("didRoomDisconnect", None, ABSENT),
    ])
    return seeds

def host_seeds():
    # Operation numbers of HostOperationsFuzzer.cpp.
    CREATE, RELEASE, CONNECT, DISCONNECT, ERROR, TOPCOLOR, BOTTOMCOLOR, TOPLIST, BOTTOMLIST, READ, MESSAGE, \
        GROUP, PRIVATE, SEND, BACK, TAPBUTTON, TAP, RUN, FIELDS, ROTATE = range(20)
    def msg(broadcast, text, who):
        return bytes([MESSAGE, broadcast, len(text)]) + text + bytes([who])
    return {
        "colours-while-connected": bytes([CONNECT, 1, TOPCOLOR, 255, 0, 0, 200, BOTTOMCOLOR, 0, 0, 255, 255,
                                          RUN, 10, DISCONNECT, TOPCOLOR, 0, 255, 0, 255]),
        "lists-duplicate-tags": bytes([CONNECT, 3, BOTTOMLIST, 4, 0, 1, 0, 1, 9, 0, 10, TOPLIST, 3, 0, 1, 0, 1, 0, 4,
                                       RUN, 10, TAPBUTTON, 0, 0, TAPBUTTON, 0, 1, TAPBUTTON, 1, 2, READ, 0]),
        "empty-lists-connected": bytes([CONNECT, 0, TOPLIST, 0, BOTTOMLIST, 0, RUN, 20, TAPBUTTON, 0, 5,
                                        TAPBUTTON, 1, 1]),
        "lists-before-connect": bytes([TOPLIST, 2, 0, 3, 0, 4, BOTTOMLIST, 2, 0, 6, 0, 5, CONNECT, 2, RUN, 20,
                                       TAPBUTTON, 0, 1, TAPBUTTON, 1, 0]),
        "chat-history": msg(1, b"hello", 0) + msg(0, b"private", 1) + msg(0, b"nobody", 3) + bytes([READ, 4]) +
                        bytes([GROUP, RUN, 60, SEND, 5]) + b"typed" + bytes([BACK, RUN, 60, READ, 0]),
        "chat-then-end-call": bytes([CONNECT, 0]) + msg(1, b"before", 0) + bytes([RUN, 10, TAPBUTTON, 0, 5, READ, 0]),
        "release-mid-call": bytes([CONNECT, 1, GROUP, RUN, 10, RELEASE, RUN, 100, CREATE, CONNECT, 0,
                                   BOTTOMCOLOR, 1, 2, 3, 4]),
        "host-fields": bytes([FIELDS, 0xff, TOPLIST, 1, 0, 2, CONNECT, 3, FIELDS, 0x31, RUN, 10, ROTATE, RUN, 10,
                              TAP, 128, 10, TAP, 128, 250]),
        "private-chat-stranger": bytes([CONNECT, 0, PRIVATE, 3, RUN, 60, SEND, 3]) + b"yo!" + bytes([ERROR, READ, 0]),
    }

def write(target, seeds):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / f"seed-{name}").write_bytes(data)

if __name__ == "__main__":
    write("room_callbacks", room_seeds())
    write("host_operations", host_seeds())
