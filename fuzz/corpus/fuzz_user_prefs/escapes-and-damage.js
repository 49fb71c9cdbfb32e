user_pref("a.b", "line one\
line two\x41\u00\ud800 tail");
user_pref("broken", "no end
user_pref("after.broken", 'single');
# hash comment
user_pref("latin1", "café");
user_pref("num", -12.5e3);
user_pref ( "spaced" , "x" ) ;
/* unterminated