@0F@{{BBS}}
@0E@{{NUMBER:>2}} @0B@{{NAME:20}}@07@{{LOCATION:12}}|
@06@{{NUMBER:>2}} @03@{{NAME:20}}@07@{{LOCATION:>12}}|
@0A@the end
