#pragma once
// Opening a search result in the tree: the owner's password first, then its node selected and
// its page shown, then the caret on the match. Free of widgets: the search window closes itself
// between the first two steps and gives the tree the focus when told to.
#include "search/search.h"

namespace kp {

class InterfaceTexts;
class TreeWorkspace;
struct TreeNode;

namespace search {

// The owner may be opened: it has no password, is unlocked for its page kind, or the password
// typed at the prompt matches (then it is unlocked from now on). A wrong one is refused with
// "Access denied" when something was typed, silently when nothing was. False too when the
// owner is gone since the search.
bool unlockOwner(TreeWorkspace &workspace, const InterfaceTexts &texts, const Result &result);

// Selects the owner's node (its ancestors opened where they may be) and shows its page, as a
// click in the tree does. The node, or none when the owner is no longer in the tree.
TreeNode *showOwner(TreeWorkspace &workspace, const Result &result);

// Puts the caret on the match in the page now shown: the note editor finds the text, the
// contact or bookmark field that matched selects its first occurrence. False when the column
// has no field to go to (titles, comments, a contact's notes and nickname).
bool showMatch(TreeWorkspace &workspace, const Result &result, const QString &text);

} // namespace search
} // namespace kp
