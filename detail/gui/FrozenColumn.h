#pragma once
// Keeps the first column of a table in view while the table scrolls sideways: a second
// view over the same model and selection, showing only column 0, laid over the table's
// left edge. Clicks select rows as in the table; a double click and the context menu act
// as they do on the table (its cellDoubleClicked and customContextMenuRequested).
class QTableWidget;
class QTableView;

// Returns the overlay view (a child of the table, objectName "<table>_Frozen").
QTableView *FreezeFirstColumn(QTableWidget *table);
