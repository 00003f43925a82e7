TITLE x

