#pragma once
// The message texts and captions the program shows, English as designed; a language file
// may replace any of them by key.
#include <QString>
#include <QStringList>
#include <QHash>

namespace kp {

class InterfaceTexts {
public:
    InterfaceTexts(); // English defaults

    // Keys in the order a language file's Strings section is read.
    static const QStringList &keys();

    QString text(const QString &key) const { return m_texts.value(key); }
    void setText(const QString &key, const QString &value);
    void resetToEnglish();

    // The texts shown where no window's own are at hand (the handlers' guard): the ones
    // installed (the main window's), the English ones while none are. The caller keeps
    // ownership; nullptr takes them away again.
    static const InterfaceTexts &current();
    static const InterfaceTexts *installed();
    static void install(const InterfaceTexts *texts);

    QString error() const { return text(QStringLiteral("ErrorString")); }
    QString warning() const { return text(QStringLiteral("WarningString")); }
    QString information() const { return text(QStringLiteral("InformationString")); }
    QString question() const { return text(QStringLiteral("QuestionString")); }

private:
    QHash<QString, QString> m_texts;
};

} // namespace kp
