#pragma once
// What the program's own tool windows (Options, the tip window, About, ...) need of the program:
// its settings and their file, its texts, and the look of the tree they change. The main window
// implements it; the tool windows never see the main window itself.
#include "core/inifile.h"
#include "core/interfacetexts.h"
#include "core/settings.h"
#include "core/version.h"

#include <QFont>
#include <QPalette>
#include <QString>

namespace kp {

class ProgramServices {
public:
    virtual ~ProgramServices() = default;
    virtual Settings &settings() = 0;
    virtual IniFile &ini() = 0;
    virtual InterfaceTexts &texts() = 0;
    virtual const VersionTexts &versionTexts() const = 0;
    // The language the windows show ("English" until a file is applied).
    virtual QString languageInUse() const = 0;
    // The tree's font and background as they show now, and applying the settings' ones.
    virtual QFont treeFont() const = 0;
    virtual QPalette treePalette() const = 0;
    virtual void applyTreeFont() = 0;
    virtual void applyTheme() = 0;
};

} // namespace kp
