SELECT LENGTHB('ação'), LENGTH('ação'), SUBSTRB('ação', 1, 3), '[' || SUBSTRB('ação', 2, 3) || ']', SUBSTRB('abc', -2),
       LENGTHB(''), '[' || SUBSTRB('ação', 3, 2) || ']' FROM DUAL