# sources of kit/floor
