# sources of ui/controls
