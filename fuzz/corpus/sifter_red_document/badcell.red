TITLE x
CELL 1 2 three
