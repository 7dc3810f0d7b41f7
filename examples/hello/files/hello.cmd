@echo off
echo Hello from %~dp0
echo This file was installed by Halvorn Setup.
pause
