#pragma once
// Our small engine layer over the SQLite C API. It accepts the Jet SQL dialect the program's
// statements are written in (see jetsql.h) and offers Delphi-style record sets: a table object
// has a current row that stays put between calls, an editing state, and fields read and written
// by name. Every value is bound; no user text is ever pasted into SQL.
//
// This header brings the whole layer; each class has its own:
//   enginetypes.h  EngineError, column types, Access
//   connection.h   Connection, ConnectionPart, RecordSet
//   statement.h    Statement, the engine's own RAII prepared statement (internal)
//   table.h        Table, RowEdit
//   query.h        Query
//   command.h      Command
//   transaction.h  Transaction
//   hooks.h        Hooks, the subscriber lists of tables and the data module
#include "storage/command.h"
#include "storage/connection.h"
#include "storage/enginetypes.h"
#include "storage/hooks.h"
#include "storage/query.h"
#include "storage/table.h"
#include "storage/transaction.h"
