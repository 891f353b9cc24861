# sources of ui/table
