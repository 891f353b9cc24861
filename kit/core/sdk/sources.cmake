# sources of kit/core/sdk
