# sources of kit/roster
