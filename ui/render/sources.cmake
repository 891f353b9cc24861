# sources of ui/render
