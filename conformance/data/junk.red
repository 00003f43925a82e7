garbage
more garbage
