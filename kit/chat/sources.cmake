# sources of kit/chat
