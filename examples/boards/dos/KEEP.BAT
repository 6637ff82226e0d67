@echo off
rem C:\BBS\KEEP.BAT NODE, after a call: keeps a copy of the node's DOOR.SYS for --check
if not exist C:\BBS\HISTORY\KEPT\NODE%1 mkdir C:\BBS\HISTORY\KEPT\NODE%1
copy /y C:\BBS\NODE%1\DOOR.SYS C:\BBS\HISTORY\KEPT\NODE%1\ >nul
