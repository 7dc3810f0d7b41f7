@echo off
rem Northwind Viewer: shows the drawing it is given.
echo Northwind Viewer 4.2.1
if not "%~1"=="" type "%~1"
pause
