#pragma once

// The kinds of lobby call a screen asks the lobby client's limiters about.
enum class RequestType { Query = 0, Join = 1, QuickJoin = 2, Host = 3 };
