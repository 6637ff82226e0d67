@echo off
rem C:\BBS\NODE1.BAT, after the emulator has run the board for one call on node 1
cd /d C:\BBS\NODE1
C:\BBS\DOORS\vandrel.exe C:\BBS\VANDREL.CFG
