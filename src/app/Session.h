#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <array>

#include "Rights.h"

class Database;

// The login state and the program-wide settings every window reads: who is
// logged in, what that operator may do, when the shift began, and the grid
// decimals. The main window holds it; windows read it without knowing the main window.
class Session : public QObject
{
    Q_OBJECT
public:
    static constexpr int RightCount = 104;
    static Session &instance();

    QString CurrentOperator;
    QDateTime LoginTime;
    QDateTime ShiftEnd;
    QString ProgramTitle;
    QString ProgramVersion;
    int PriceDecimals = 2;
    int QuantityDecimals = 2;
    int AmountDecimals = 2;

    // Windows ask by name; the positions (1 to 104, anything outside is never
    // granted) are for loading the rights and for the rights editor.
    bool right(Right r) const { return rightAt(int(r)); }
    bool rightAt(int position) const;
    void setRight(int position, bool granted);
    void clearRights()
    {
        m_rights.fill(false);
        m_rightNames.fill(QString());
    }
    // The catalogue's caption of a right as the operator's rows name it ("会员卡服务/会员续费");
    // empty when the operator has no row at that position.
    QString rightName(Right r) const;

    // Fills the rights from the logged-in operator's rows in catalogue order: the n-th row
    // is right n. Rows beyond the 104th are ignored; an operator without rows gets none.
    // The rows are those of the operator's own Admin row (by its key), never of a name
    // that only looks alike once trimmed or cut. False on a database error.
    bool loadRights(Database &db, QString *error = nullptr);
    // A successful login of the Admin row with this key: operator (the row's name, trimmed
    // and cut to 20 legacy bytes for display and records), its rights, login time; then
    // tells everyone.
    bool logIn(Database &db, qint64 operatorKey, QString *error = nullptr);
    // The same for the operator whose stored name is exactly this one (tools and tests).
    bool logIn(Database &db, const QString &operatorName, QString *error = nullptr);
    // Admin.UserID of the logged-in operator; -1 before a login.
    qint64 operatorKey() const { return m_operatorKey; }
    // Reads title and decimals from T_SoftInfo.
    bool loadTitleAndOptions(Database &db, QString *error = nullptr);
    // Number format for a column's dotsize (1 price, 2 quantity, 3 amount); -1 for none.
    int decimalsFor(int dotsize) const;

    void reset();

signals:
    void loggedIn();
    void rightsChanged();
    void optionsChanged();

private:
    Session() = default;
    std::array<bool, RightCount + 1> m_rights{};
    std::array<QString, RightCount + 1> m_rightNames{};
    qint64 m_operatorKey = -1;
};
