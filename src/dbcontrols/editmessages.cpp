#include "editmessages.h"

using namespace Qt::Literals::StringLiterals;

const TEditMessages &TEditMessages::danish()
{
    static const TEditMessages messages{
        u"%1: \"%2\" er ikke et beløb."_s,
        u"%1: \"%2\" er ikke et tal."_s,
        u"%1: \"%2\" er ikke et helt tal."_s,
        u"%1: \"%2\" ligger ikke mellem %3 og %4."_s,
        u"%1: \"%2\" har flere end 15 betydende cifre."_s,
    };
    return messages;
}
