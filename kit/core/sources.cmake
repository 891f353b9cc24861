# sources of kit/core
