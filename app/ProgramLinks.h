#pragma once
// Connects the library to the program: the lists the handlers own, the
// "Updating!" box, the splash and the rebuilds of the main window's lists.
void ConnectLibraryLinks();
