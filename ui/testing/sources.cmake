# sources of ui/testing
