# sources of kit/chrome
