# sources of kit/menu
