#pragma once

class MainWindow;
class SourceController;

// Puts the main window together once at start-up, after the application
// delegate's init(): makes the article controller and the source list's
// model and hands them to the delegate, makes the citation style,
// preferences and article information panels, lets the delegate take the
// window (awakeFromNib), and wires the window's views, its search field and every
// command of the window's registry to the controller that carries it out.
void composeMainWindow(SourceController& delegate, MainWindow& window);
