# sources of kit/settings
