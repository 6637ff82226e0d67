WH{{BBS}}
Y{{NUMBER:>2}} C@{{NAME:20}}N {{LOCATION}}
B{{COUNT}}
